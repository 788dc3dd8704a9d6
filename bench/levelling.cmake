vantor_add_benchmark(levelling_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/levelling_bench.cpp
            ${CMAKE_CURRENT_LIST_DIR}/cam_programs.cpp
    LIBS vantor_preprocessor)
