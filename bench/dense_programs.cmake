vantor_add_benchmark(dense_programs_bench
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/dense_programs_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dense_families.cpp
        ${CMAKE_CURRENT_LIST_DIR}/motion_figures.cpp
    LIBS vantor_preprocessor)
