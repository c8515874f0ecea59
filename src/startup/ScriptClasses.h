#pragma once
// The classes scripts reach, registered for Lua in every program that boots through the start-up
// unit. A class registers itself with the type registry in each program that links a unit
// including its header; the system's libraries are static, so a class that nothing in the program
// calls would be missing. ScriptClasses.cpp includes the header of every class scripts reach, and
// HubStartup::Boot calls Link so that unit is always linked.

namespace Orbina::Startup {

class ScriptClasses {
public:
    ScriptClasses() = delete;
    // Does nothing itself: calling it links the unit whose includes register the classes.
    static void Link();
};

} // namespace Orbina::Startup
