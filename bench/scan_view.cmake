# The scan view's cost per point: each point drawn as it arrives, and a full redraw, at 10,000
# points.
find_package(Qt6 COMPONENTS Widgets)
if(TARGET Qt6::Widgets)
    vantor_add_benchmark(scan_view_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_view_bench.cpp
                ${CMAKE_CURRENT_LIST_DIR}/offscreen_qt_main.cpp
        LIBS vantor_ui)
endif()
