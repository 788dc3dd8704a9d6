vantor_add_fuzz_target(ziridiv_settings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ziridiv_settings_fuzz.cpp
    LIBS vantor_preprocessor)
