vantor_add_fuzz_target(serial_firmware
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_firmware_fuzz.cpp
    LIBS vantor_sim)
