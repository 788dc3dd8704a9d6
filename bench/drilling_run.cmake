# A PCB drilling job of thousands of holes run on the simulated card in virtual time, offscreen:
# the CPU the run loop spends per op.
if(TARGET vantor_ui AND TARGET vantorpnp AND TARGET vantorcm1)
    vantor_add_benchmark(drilling_run_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/drilling_run_bench.cpp
                ${CMAKE_CURRENT_LIST_DIR}/offscreen_qt_main.cpp
        LIBS vantor_ui)
    if(TARGET drilling_run_bench)
        add_dependencies(drilling_run_bench vantorpnp vantorcm1)
        target_compile_definitions(drilling_run_bench PRIVATE
            VANTOR_DRIVER_LIBRARY_FILE="$<TARGET_FILE:vantorpnp>"
            VANTOR_PREPROCESSOR_LIBRARY_FILE="$<TARGET_FILE:vantorcm1>"
            VANTOR_MACHINE_FILE="${PROJECT_SOURCE_DIR}/sim/vantorpnp-machine.ini")
    endif()
endif()
