vantor_add_benchmark(run_loop_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_loop_bench.cpp
    LIBS vantor_execution)

# The stream's timing on the simulated card in real time with the window up (needs a display).
if(TARGET vantor_ui AND TARGET vantorpnp AND TARGET vantorcm1)
    vantor_add_benchmark(stream_timing_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_timing_bench.cpp
        LIBS vantor_ui)
    if(TARGET stream_timing_bench)
        add_dependencies(stream_timing_bench vantorpnp vantorcm1)
        target_compile_definitions(stream_timing_bench PRIVATE
            VANTOR_DRIVER_LIBRARY_FILE="$<TARGET_FILE:vantorpnp>"
            VANTOR_PREPROCESSOR_LIBRARY_FILE="$<TARGET_FILE:vantorcm1>"
            VANTOR_MACHINE_FILE="${PROJECT_SOURCE_DIR}/sim/vantorpnp-machine.ini")
    endif()
endif()
