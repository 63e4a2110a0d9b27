#pragma once

/** Runs the message loop of a headless test for a while, so that posted messages, clicks and
    timers are delivered as they would be in the application. */
namespace test
{
void runMessageLoop (int milliseconds);
} // namespace test
