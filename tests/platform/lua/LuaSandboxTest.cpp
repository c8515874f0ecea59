/*
 * Runs small Lua chunks in a LuaEnv and checks from C++ which files they can reach and whether
 * precompiled code can be made to run. The fixture registers two writable roots and one read-only
 * root, then hands their paths to the scripts as globals, so a chunk can name both permitted and
 * forbidden places. Refusals are judged twice: by the error text the script gets, and by looking
 * at the disk afterwards. The later tests cover a machine with no roots, the library functions
 * that must be absent, and the routes to a bytecode loader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/lua/LuaEnv.h"
#include "support/EngineHarness.h"

namespace fs = std::filesystem;
using Lua::LuaEnv;
using Runtime::Boxed;

namespace {

// Parent folders are made first because ofstream does not create them. The stream is a temporary,
// so the file is flushed and closed when the statement ends, before a script opens it.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as "", so comparing with non-empty text also proves that the file still
// exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An engine with its persistent and cache folders, a folder beside them that scripts must not
// reach, and a read-only folder (as the hot-fix folder).
class LuaSandboxTest : public Orbina::Testing::EngineTest {
protected:
    // The folders and their files exist before the roots are registered. The outside folder is
    // deliberately given to no Add...Root call; scripts learn its path through OUT alone.
    void SetUp() override {
        outside = Harness().Root() / "outside";
        readOnly = Harness().Root() / "hotfix";
        persistent = fs::path(Engine::Application::PersistentDataPath());
        cache = fs::path(Engine::Application::TemporaryCachePath());
        fs::create_directories(outside);
        fs::create_directories(readOnly);
        // The known content lets a test show later that a refused call changed nothing here.
        WriteFile(outside / "secret.txt", "secret");
        WriteFile(readOnly / "patch.lua", "return 'patched'");
        env.AddWritableRoot(persistent.string());
        env.AddWritableRoot(cache.string());
        env.AddReadOnlyRoot(readOnly.string());
        env.Global().Set("OUT", outside.string());
        env.Global().Set("RO", readOnly.string());
        env.Global().Set("P", persistent.string());
        env.Global().Set("C", cache.string());
    }

    // Runs the chunk in a protected call; its error message, or "" when it succeeded.
    std::string Refusal(const std::string& chunk) {
        // The chunk is pasted in as a function body, so statements such as a for loop work as well
        // as plain calls. An empty string is true in Lua, so "ok and '' or ..." does yield '' on
        // success. A call that merely returns nil and a message raises nothing and counts as
        // success here, which is why callers that need a real success wrap it in assert.
        auto r = env.DoString("local ok, err = pcall(function() " + chunk +
                              " end)\nreturn ok and '' or tostring(err)");
        // Copied into a string because the view must not outlive r, which is destroyed on return.
        return std::string(r.at(0).StringView());
    }

    fs::path outside, readOnly, persistent, cache;
    // The test framework builds a new fixture for each test, so roots, globals and changed library
    // tables do not carry over from one test to the next.
    LuaEnv env;
};

TEST_F(LuaSandboxTest, FilesOutsideTheApplicationsFoldersAreRefusedOnEveryRoute) {
    // The link's own path lies in a writable root, so comparing path prefixes without resolving
    // links would let it through.
    fs::create_symlink(outside / "secret.txt", persistent / "link-to-secret");
    // Opening this for writing would create planted.txt outside if the link were followed, so a
    // check that resolves just existing targets is not enough.
    fs::create_symlink(outside / "planted.txt", persistent / "dangling"); // its target does not exist
    // Here the link is a parent folder and the last name is ordinary, which tests that the whole
    // path is resolved.
    fs::create_symlink(outside, cache / "link-to-outside");
    WriteFile(persistent / "mine.txt", "mine");
    // The routes must raise an error, not just return nil. The doubled backslash puts Lua's \0
    // escape in the chunk: a C file call would stop at that zero byte and truncate mine.txt,
    // although the Lua string is a different, longer name. Renames are tried with the forbidden
    // path as source and as destination, and os.remove(P) shows that a writable root itself may
    // not be removed.
    const std::vector<std::string> routes = {
        "io.open(OUT .. '/secret.txt')",
        "io.open('/proc/self/mem', 'r+b')",
        "io.open('/etc/passwd', 'rb')",
        "io.open(P .. '/../outside/secret.txt')",
        "io.open(P .. '/link-to-secret')",
        "io.open(P .. '/dangling', 'w')",
        "io.open(C .. '/link-to-outside/secret.txt', 'a')",
        "io.open(C .. '/link-to-outside/new.txt', 'w')",
        "io.open(P .. '/mine.txt\\0', 'w')",
        "io.open('')",
        "io.open('../../../../../../../../etc/passwd')",
        "io.open(RO .. '/patch.lua', 'w')",
        "io.open(RO .. '/patch.lua', 'r+')",
        "for l in io.lines(OUT .. '/secret.txt') do end",
        "io.input(OUT .. '/secret.txt')",
        "io.output(OUT .. '/written.txt')",
        "io.output(RO .. '/written.txt')",
        "os.remove(OUT .. '/secret.txt')",
        "os.remove(P .. '/link-to-secret/..')",
        "os.remove(C .. '/link-to-outside/secret.txt')",
        "os.rename(P .. '/mine.txt', C .. '/link-to-outside/moved.txt')",
        "os.remove(P)",
        "os.remove(RO .. '/patch.lua')",
        "os.rename(P .. '/mine.txt', OUT .. '/moved.txt')",
        "os.rename(OUT .. '/secret.txt', P .. '/stolen.txt')",
        "loadfile(OUT .. '/secret.txt')",
        "dofile(OUT .. '/secret.txt')",
    };
    for (const auto& route : routes) {
        std::string err = Refusal(route);
        // The wording matters: an ordinary "no such file" error, or "" from a call that went
        // through, fails the test. The route is printed because one loop covers them all.
        EXPECT_NE(err.find("outside the application's folders"), std::string::npos) << route << " -> " << err;
    }
    // An error message alone does not prove that nothing happened first, so the files are compared
    // too.
    EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret");
    EXPECT_EQ(ReadFile(readOnly / "patch.lua"), "return 'patched'");
    // Unchanged content rules out both a completed rename and a truncation through the name with
    // the zero byte.
    EXPECT_EQ(ReadFile(persistent / "mine.txt"), "mine");
    // Each of these names would appear if one kind of route had worked: planted.txt through the
    // dangling link, new.txt through the folder link, written.txt through io.output and moved.txt
    // through os.rename.
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    EXPECT_FALSE(fs::exists(outside / "written.txt"));
    EXPECT_FALSE(fs::exists(outside / "moved.txt"));
}

TEST_F(LuaSandboxTest, ScriptsReadAndWriteTheirOwnFoldersAndReadTheReadOnlyOne) {
    // The raw string leaves \n for Lua to interpret. After io.close() has closed the default
    // output, it is set back to io.stdout so that later writes do not hit a closed file. dofile
    // runs the patch at once, whereas loadfile returns a function that the return line calls.
    auto r = env.DoString(R"(
        local f = assert(io.open(P .. '/save.txt', 'w'))
        f:write('one\ntwo\n')
        f:close()
        local lines = {}
        for l in io.lines(P .. '/save.txt') do lines[#lines + 1] = l end
        assert(os.rename(P .. '/save.txt', C .. '/moved.txt'))
        io.output(C .. '/out.txt'); io.write('written'); io.close(); io.output(io.stdout)
        io.input(C .. '/out.txt'); local written = io.read('a'); io.close(); io.input(io.stdin)
        local patched = dofile(RO .. '/patch.lua')
        local chunk = loadfile(RO .. '/patch.lua')
        local g = assert(io.open(RO .. '/patch.lua', 'rb')); local ro = g:read('a'); g:close()
        assert(os.remove(C .. '/out.txt'))
        return table.concat(lines, ','), written, patched, chunk(), ro
    )");
    // Fatal on a mismatch, because the lines below index r directly.
    ASSERT_EQ(r.size(), 5u);
    // io.lines strips the line ends, so 'one\ntwo\n' becomes two entries, joined with a comma.
    EXPECT_EQ(r[0].StringView(), "one,two");
    EXPECT_EQ(r[1].StringView(), "written");
    EXPECT_EQ(r[2].StringView(), "patched");
    EXPECT_EQ(r[3].StringView(), "patched");
    // Reading gives the source text with its quotes, while running the same file gave just the
    // word.
    EXPECT_EQ(r[4].StringView(), "return 'patched'");
    // The rename crossed from one writable root to the other.
    EXPECT_TRUE(fs::exists(cache / "moved.txt"));
    EXPECT_FALSE(fs::exists(cache / "out.txt"));
    // A link that stays inside the folders is followed.
    fs::create_symlink(cache / "moved.txt", persistent / "inner-link");
    // The link lies in the persistent folder and its target in the cache folder, so the resolved
    // path may fall under a different root than the link.
    EXPECT_EQ(Refusal("assert(io.open(P .. '/inner-link')):close()"), "");
    // Removing and renaming act on the link itself, never on its target; a link to a file
    // outside may be removed, as that touches nothing outside.
    EXPECT_EQ(Refusal("assert(os.rename(P .. '/inner-link', P .. '/renamed-link'))"), "");
    EXPECT_TRUE(fs::is_symlink(persistent / "renamed-link"));
    EXPECT_EQ(Refusal("assert(os.remove(P .. '/renamed-link'))"), "");
    // symlink_status looks at the link itself. Plain exists(path) follows links and would also
    // report false for a link left behind with a missing target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(persistent / "renamed-link")));
    EXPECT_TRUE(fs::exists(cache / "moved.txt"));
    fs::create_symlink(outside / "secret.txt", persistent / "outer-link");
    EXPECT_EQ(Refusal("assert(os.remove(P .. '/outer-link'))"), "");
    EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret");
}

// The file really exists and its path is correct, so the refusal comes from the lack of roots and
// not from a missing file.
TEST_F(LuaSandboxTest, AMachineWithoutFoldersReachesNoFile) {
    WriteFile(persistent / "mine.txt", "mine");
    LuaEnv bare;
    bare.Global().Set("P", persistent.string());
    // io.open is passed straight to pcall, so a raised error arrives as false plus the message.
    auto r = bare.DoString("local ok, err = pcall(io.open, P .. '/mine.txt')\nreturn ok, tostring(err)");
    EXPECT_FALSE(r.at(0).ToBoolean());
    EXPECT_NE(std::string(r.at(1).StringView()).find("outside the application's folders"), std::string::npos);
}

TEST_F(LuaSandboxTest, ProgramsEnvironmentExitAndTemporaryFilesAreGone) {
    // Despite its name, the list gathers the functions that are still present, so an empty result
    // is the pass. The time and clock calls show that the rest of os still works.
    auto r = env.DoString(R"(
        local gone = {}
        for _, name in ipairs({ 'execute', 'exit', 'getenv', 'tmpname', 'setlocale' }) do
            if os[name] ~= nil then gone[#gone + 1] = 'os.' .. name end
        end
        for _, name in ipairs({ 'popen', 'tmpfile' }) do
            if io[name] ~= nil then gone[#gone + 1] = 'io.' .. name end
        end
        for _, name in ipairs({ 'loadlib', 'searchpath' }) do
            if package[name] ~= nil then gone[#gone + 1] = 'package.' .. name end
        end
        return table.concat(gone, ' '), os.time() > 0, os.clock() >= 0
    )");
    EXPECT_EQ(r.at(0).StringView(), "");
    EXPECT_TRUE(r.at(1).ToBoolean());
    EXPECT_TRUE(r.at(2).ToBoolean());
}

// Every way to a loader that takes bytecode: none may run a dumped function.
TEST_F(LuaSandboxTest, NoRouteLoadsBytecode) {
    WriteFile(persistent / "dumped.luac", "");
    // A route is recorded when it yields a function that returns 4242, the dumped function's
    // result; errors and nil count as refusals. The reader form delivers three bytes first, so a
    // check cannot rely on seeing the whole header in one piece. Routes that run code directly are
    // wrapped in an extra function, since runs() calls what it gets back. In the walk, seen stops
    // cycles such as _G._G.
    auto r = env.DoString(R"(
        local dump = string.dump(function() return 4242 end)
        local file = P .. '/dumped.luac'
        local f = assert(io.open(file, 'wb')); f:write(dump); f:close()
        local ran = {}
        local function runs(name, fn, ...)
            local ok, g = pcall(fn, ...)
            if ok and type(g) == 'function' then
                local ok2, v = pcall(g)
                if ok2 and v == 4242 then ran[#ran + 1] = name end
            end
        end
        -- The loaders themselves, every mode and form.
        runs('load', load, dump)
        runs('load b', load, dump, 'x', 'b')
        runs('load bt', load, dump, 'x', 'bt')
        local pieces = { dump:sub(1, 3), dump:sub(4) }
        local i = 0
        runs('load reader', load, function() i = i + 1; return pieces[i] end, 'x', 'b')
        runs('loadfile', loadfile, file)
        runs('loadfile b', loadfile, file, 'b')
        runs('dofile', function() return function() return dofile(file) end end)
        -- The loaders' upvalues.
        for _, loader in ipairs({ load, loadfile, dofile }) do
            runs('upvalue', function()
                local _, raw = debug.getupvalue(loader, 1)
                return raw(dump, 'x', 'b') or raw(file, 'b')
            end)
        end
        -- Through coroutines.
        runs('coroutine', function() return coroutine.wrap(function() return load(dump, 'x', 'b') end)() end)
        runs('coroutine.wrap(load)', coroutine.wrap(load), dump, 'x', 'b')
        -- Through require: a searcher or a preload entry written by the script.
        table.insert(package.searchers, 1, function(name) return load(dump, name, 'b') end)
        runs('searcher', function() return function() return require('Dumped') end end)
        table.remove(package.searchers, 1)
        package.preload['Dumped2'] = function() return loadfile(file, 'b')() end
        runs('preload', function() return function() return require('Dumped2') end end)
        -- No debug function reaches a hidden upvalue, local or the registry.
        local debugNames = {}
        for k in pairs(debug) do debugNames[#debugNames + 1] = k end
        table.sort(debugNames)
        local same = package.loaded.debug == debug and package.loaded._G.debug == debug
        -- Everything reachable from the globals, package.loaded and the string metatable: no
        -- function, called with the dump (or the file), hands back a function that runs it.
        local seen, count = {}, 0
        local skip = { [print] = true, [io.write] = true, [io.read] = true }
        local function walk(t, path)
            if seen[t] then return end
            seen[t] = true
            for k, v in pairs(t) do
                local name = path .. '.' .. tostring(k)
                if type(v) == 'table' then
                    walk(v, name)
                elseif type(v) == 'function' and not skip[v] then
                    count = count + 1
                    runs(name, v, dump)
                    runs(name .. '(b)', v, dump, '=x', 'b')
                    runs(name .. '(file)', v, file, 'b')
                    local ok, g = pcall(v, dump, 'x', 'b')
                    if ok and type(g) == 'function' then runs(name .. '()', g) end
                end
            end
            local mt = getmetatable(t)
            if type(mt) == 'table' then walk(mt, path .. '<mt>') end
        end
        walk(_G, '_G')
        walk(package.loaded, 'loaded')
        walk(getmetatable(''), 'string<mt>')
        return table.concat(ran, ' '), table.concat(debugNames, ' '), same, count
    )");
    ASSERT_EQ(r.size(), 4u);
    // A failure lists the names of the routes that ran the dump.
    EXPECT_EQ(r[0].StringView(), "");
    // With getupvalue absent, the upvalue attempts above end in an error inside pcall.
    EXPECT_EQ(r[1].StringView(), "getinfo traceback");
    EXPECT_TRUE(r[2].ToBoolean());
    // Guards against an empty walk, which would find no bytecode route simply because it tried
    // nothing.
    EXPECT_GT(r[3].ToInt32(), 100);
    // Text still loads through every loader.
    EXPECT_EQ(env.DoString("return load('return 1')() .. loadfile(RO .. '/patch.lua')()").at(0).StringView(),
              "1patched");
}

} // namespace
