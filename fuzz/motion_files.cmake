vantor_add_fuzz_target(motion_files
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_files_fuzz.cpp
    LIBS vantor_program_files)
