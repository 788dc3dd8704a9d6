# The file dialog's background search over a tree of 100,000 files: how long the dialog goes
# without taking events.
find_package(Qt6 COMPONENTS Widgets)
if(TARGET Qt6::Widgets)
    vantor_add_benchmark(file_search_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_search_bench.cpp
                ${CMAKE_CURRENT_LIST_DIR}/offscreen_qt_main.cpp
        LIBS vantor_ui vantor_testing)
endif()
