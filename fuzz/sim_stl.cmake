vantor_add_fuzz_target(sim_stl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_stl_fuzz.cpp
    LIBS vantor_sim)
