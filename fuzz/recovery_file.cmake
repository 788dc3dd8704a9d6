vantor_add_fuzz_target(recovery_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/recovery_file_fuzz.cpp LIBS vantor_shell)
