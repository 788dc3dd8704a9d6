vantor_add_fuzz_target(preprocessor_gcode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/preprocessor_gcode_fuzz.cpp
    LIBS vantor_preprocessor)
