# The toolpath viewer: reading a million-line program, and drawing it at rest and while turning.
find_package(Qt6 COMPONENTS Widgets)
if(TARGET Qt6::Widgets)
    vantor_add_benchmark(preview_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp
                ${CMAKE_CURRENT_LIST_DIR}/offscreen_qt_main.cpp
                ${CMAKE_CURRENT_LIST_DIR}/cam_programs.cpp
        LIBS vantor_preview_ui)
endif()
