vantor_add_benchmark(sim_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_bench.cpp
    LIBS vantor_sim)
