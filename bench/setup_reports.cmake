# The reports page of the setup dialog on a log at its largest (1.5 MB): the reading alone, and
# the whole handler in the window (the longest time the window takes no events while loading).
vantor_add_benchmark(setup_reports_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_reports_bench.cpp
    LIBS vantor_ui vantor_testing)
