# Real-time guard, host stress and concurrency tests.
target_sources (thudcraft_engine_tests PRIVATE
    support/LockProbe.cpp
    realtime/HostStressTests.cpp
    realtime/RealtimeGuardTests.cpp)

target_link_libraries (thudcraft_engine_tests PRIVATE ${CMAKE_DL_LIBS})

# ThreadSanitizer owns the pthread functions the lock probe interposes.
if (THUDCRAFT_SANITIZE_THREAD)
    set_source_files_properties (support/LockProbe.cpp PROPERTIES COMPILE_DEFINITIONS THUDCRAFT_NO_LOCK_PROBE)
endif()
