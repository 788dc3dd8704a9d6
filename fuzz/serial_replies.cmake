vantor_add_fuzz_target(serial_replies
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_replies_fuzz.cpp
    LIBS vantor_serial vantor_testing)
