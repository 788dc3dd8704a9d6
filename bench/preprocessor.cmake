vantor_add_benchmark(preprocessor_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/preprocessor_bench.cpp
            ${CMAKE_CURRENT_LIST_DIR}/cam_programs.cpp
    LIBS vantor_preprocessor)
