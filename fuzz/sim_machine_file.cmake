vantor_add_fuzz_target(sim_machine_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_machine_file_fuzz.cpp
    LIBS vantor_sim)
