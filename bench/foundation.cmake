vantor_add_benchmark(foundation_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_bench.cpp
    LIBS vantor_config vantor_core vantor_testing)
