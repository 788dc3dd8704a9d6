# A PCB drilling job of thousands of holes run on the simulated card in virtual time, offscreen:
# the CPU the run loop spends per op.
vantor_add_program_benchmark(drilling_run_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/drilling_run_bench.cpp
            ${CMAKE_CURRENT_LIST_DIR}/offscreen_qt_main.cpp)
