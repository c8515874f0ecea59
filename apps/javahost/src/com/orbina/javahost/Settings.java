package com.orbina.javahost;

import android.content.pm.ApplicationInfo;
import android.os.Bundle;
import com.velmor.orbina.vireo.GamePersistHelper;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * What the host answers for the device, the app and the child: the desktop host's settings keys with
 * its defaults, handed over by the engine side as the JSON text of the settings file. Every key is
 * optional; a key of the wrong type is refused with an IllegalArgumentException naming it. The
 * settings in force are one immutable set, replaced whole.
 */
public final class Settings {
    final String networkType;
    final long freeSpaceBytes;
    final boolean debug;
    /** The app configuration object (null: none, the command fails). */
    final Map<String, Object> appConfig;
    final boolean supportEngineProtocol;
    final String baseUrl;
    final String hotFixPath;
    final int childAge;
    final String verifyAnswer;
    final int verifyDelayFrames;
    final int callbackDelayFrames;
    /** Answers of the platform class's string methods by method name. */
    final Map<String, Object> platform;
    final List<Object> installedApps;
    /** Reply data by command path, in place of the built-in answer. */
    final Map<String, Object> replies;
    /** The app's package name: the only one the package manager knows. */
    final String packageName;
    /** Seconds a relayed server request may take in all. */
    final int relayTimeoutSeconds;

    private static volatile Settings current = new Settings(Map.of(), "");

    private Settings(Map<String, Object> s, String packageName) {
        networkType = text(s, "networkType", "WIFI");
        freeSpaceBytes = whole(s, "freeSpaceBytes", 4294967296L, Long.MIN_VALUE);
        debug = flag(s, "debug", false);
        appConfig = s.containsKey("appConfig") ? object(s, "appConfig", true) : new LinkedHashMap<>();
        supportEngineProtocol = flag(s, "supportEngineProtocol", false);
        baseUrl = text(s, "baseUrl", "");
        hotFixPath = text(s, "hotFixPath", "");
        childAge = (int) whole(s, "childAge", 5, Integer.MIN_VALUE);
        verifyAnswer = text(s, "verifyAnswer", "1");
        verifyDelayFrames = (int) whole(s, "verifyDelayFrames", 1, 0);
        callbackDelayFrames = (int) whole(s, "callbackDelayFrames", 1, 0);
        platform = orEmpty(object(s, "platform", false));
        installedApps = s.containsKey("installedApps") ? list(s, "installedApps") : List.of();
        replies = orEmpty(object(s, "replies", false));
        this.packageName = packageName == null ? "" : packageName;
        relayTimeoutSeconds = (int) whole(s, "relayTimeoutSeconds", 10, 1);
        // Read for its check here: apply takes the file's path.
        text(s, "sharedPreferencesFile", "");
        object(s, "persist", false);
        object(s, "metaData", true);
        Map<String, Object> preferences = orEmpty(object(s, "sharedPreferences", false));
        for (Map.Entry<String, Object> e : preferences.entrySet())
            if (!(e.getValue() instanceof String)) throw wrong("sharedPreferences." + e.getKey(), "a string");
    }

    static Settings now() { return current; }

    public static int childAge() { return current.childAge; }
    public static int callbackDelayFrames() { return current.callbackDelayFrames; }
    public static boolean supportEngineProtocol() { return current.supportEngineProtocol; }

    /** The "platform" answer of a string method (null stays null), or `fallback` when none is set. */
    public static String platformText(String method, String fallback) {
        Map<String, Object> platform = current.platform;
        if (!platform.containsKey(method)) return fallback;
        Object v = platform.get(method);
        return v == null ? null : v instanceof String s ? s : Json.write(v);
    }

    /** The app's package name, as the engine gave it. */
    public static String packageName() { return current.packageName; }

    /**
     * Puts the settings of this JSON text in force for the app of that package name: the answers,
     * the persisted values, the manifest meta-data and the shared preferences to start with, read
     * from the settings' "sharedPreferencesFile" when it exists (a relative path from the working
     * folder). Requests still waiting to be relayed are dropped.
     */
    public static void apply(String json, String packageName) { apply(json, packageName, null); }

    /**
     * The same with the shared preferences kept in `preferencesFile` ("": in memory only) in place
     * of the settings' own path, for an engine side that resolved it against the settings file's
     * folder.
     */
    @SuppressWarnings("unchecked")
    public static void apply(String json, String packageName, String preferencesFile) {
        Object root = Json.parse(json == null ? "{}" : json);
        if (!(root instanceof Map<?, ?>)) throw new IllegalArgumentException("The host settings must be a JSON object.");
        Map<String, Object> s = (Map<String, Object>) root;
        Settings next = new Settings(s, packageName);
        GamePersistHelper.clear();
        for (Map.Entry<String, Object> e : orEmpty(object(s, "persist", false)).entrySet())
            GamePersistHelper.put(e.getKey(), narrowed(e.getValue()));
        Map<String, Object> metaData = object(s, "metaData", true);
        Bundle bundle = null;
        if (metaData != null) {
            bundle = new Bundle();
            for (Map.Entry<String, Object> e : metaData.entrySet()) bundle.put(e.getKey(), narrowed(e.getValue()));
        }
        ApplicationInfo.setAppMetaData(bundle);
        Map<String, String> preferences = new LinkedHashMap<>();
        for (Map.Entry<String, Object> e : orEmpty(object(s, "sharedPreferences", false)).entrySet())
            preferences.put(e.getKey(), (String) e.getValue());
        Relay.dropAll();
        Preferences.reset(preferences, preferencesFile != null ? preferencesFile : text(s, "sharedPreferencesFile", ""));
        current = next;
    }

    /** The defaults again: no persisted values, no meta-data, no shared preferences. */
    public static void reset() { apply("{}", ""); }

    /** A whole number that fits an int as an Integer (what the typed int reads accept). */
    private static Object narrowed(Object v) {
        if (v instanceof Long n && n >= Integer.MIN_VALUE && n <= Integer.MAX_VALUE) return n.intValue();
        return v;
    }

    private static IllegalArgumentException wrong(String key, String expected) {
        return new IllegalArgumentException("The host setting \"" + key + "\" must be " + expected + ".");
    }

    private static String text(Map<String, Object> s, String key, String fallback) {
        if (!s.containsKey(key)) return fallback;
        if (s.get(key) instanceof String v) return v;
        throw wrong(key, "a string");
    }

    private static boolean flag(Map<String, Object> s, String key, boolean fallback) {
        if (!s.containsKey(key)) return fallback;
        if (s.get(key) instanceof Boolean v) return v;
        throw wrong(key, "true or false");
    }

    private static long whole(Map<String, Object> s, String key, long fallback, long min) {
        if (!s.containsKey(key)) return fallback;
        if (s.get(key) instanceof Long v && v >= min && (min == Long.MIN_VALUE || v <= Integer.MAX_VALUE)) return v;
        throw wrong(key, min == 0 ? "a whole number from 0" : "a whole number");
    }

    @SuppressWarnings("unchecked")
    private static Map<String, Object> object(Map<String, Object> s, String key, boolean nullable) {
        if (!s.containsKey(key)) return null;
        Object v = s.get(key);
        if (v == null && nullable) return null;
        if (v instanceof Map<?, ?> m) return (Map<String, Object>) m;
        throw wrong(key, "an object");
    }

    @SuppressWarnings("unchecked")
    private static List<Object> list(Map<String, Object> s, String key) {
        if (s.get(key) instanceof List<?> l) return (List<Object>) l;
        throw wrong(key, "an array");
    }

    private static Map<String, Object> orEmpty(Map<String, Object> m) { return m == null ? Map.of() : m; }
}
