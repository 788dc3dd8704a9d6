vantor_add_fuzz_target(config_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_record_fuzz.cpp LIBS vantor_config)
