package com.velmor.orbina.vireo;

import com.orbina.javahost.Record;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/** The values the host app persisted; a read of a missing key or of another type gives the default. */
public final class GamePersistHelper {
    private static final String NAME = "com.velmor.orbina.vireo.GamePersistHelper";
    private static final Map<String, Object> values = new ConcurrentHashMap<>();

    private GamePersistHelper() {}

    public static void put(String key, Object value) { values.put(key, value); }
    public static void clear() { values.clear(); }

    public static boolean getBoolForKey(String key, boolean fallback) {
        Record.call(NAME, "getBoolForKey", key, fallback);
        return values.get(key) instanceof Boolean b ? b : fallback;
    }
    public static int getIntegerForKey(String key, int fallback) {
        Record.call(NAME, "getIntegerForKey", key, fallback);
        return values.get(key) instanceof Integer i ? i : fallback;
    }
    public static float getFloatForKey(String key, float fallback) {
        Record.call(NAME, "getFloatForKey", key, fallback);
        return values.get(key) instanceof Number n ? n.floatValue() : fallback;
    }
    public static double getDoubleForKey(String key, double fallback) {
        Record.call(NAME, "getDoubleForKey", key, fallback);
        return values.get(key) instanceof Number n ? n.doubleValue() : fallback;
    }
    public static String getStringForKey(String key, String fallback) {
        Record.call(NAME, "getStringForKey", key, fallback);
        return values.get(key) instanceof String s ? s : fallback;
    }
}
