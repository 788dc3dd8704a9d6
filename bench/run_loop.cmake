vantor_add_benchmark(run_loop_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_loop_bench.cpp
    LIBS vantor_execution)

# The stream's timing on the simulated card in real time with the window up (needs a display).
vantor_add_program_benchmark(stream_timing_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_timing_bench.cpp)
