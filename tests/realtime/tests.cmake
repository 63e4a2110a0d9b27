# Real-time guard, host stress and concurrency tests.
target_sources (thudcraft_engine_tests PRIVATE
    support/LockProbe.cpp
    realtime/ConcurrencyTests.cpp
    realtime/HostStressTests.cpp
    realtime/PresetLoadTests.cpp
    realtime/RealtimeGuardTests.cpp)

target_link_libraries (thudcraft_engine_tests PRIVATE ${CMAKE_DL_LIBS})

if (THUDCRAFT_SANITIZE_THREAD)
    # ThreadSanitizer owns the pthread functions the lock probe interposes.
    set_source_files_properties (support/LockProbe.cpp PROPERTIES COMPILE_DEFINITIONS THUDCRAFT_NO_LOCK_PROBE)

    # The tests where two threads meet, in a binary small enough to build quickly with the sanitizer.
    add_executable (thudcraft_concurrency_tests
        TestMain.cpp
        support/AllocationCounter.cpp
        support/AudioAssertions.cpp
        support/KickDocuments.cpp
        support/TestAudio.cpp
        effects/FxChainTests.cpp
        engine/AheadRenderTests.cpp
        engine/MasterStretchTests.cpp
        realtime/ConcurrencyTests.cpp)

    target_include_directories (thudcraft_concurrency_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries (thudcraft_concurrency_tests PRIVATE thudcraft_state thudcraft_warnings GTest::gtest)
endif()
