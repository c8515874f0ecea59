package com.velmor.orbina.vireo;

import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/** The values the host app persisted; a read of a missing key or of another type gives the default. */
public final class GamePersistHelper {
    private static final Map<String, Object> values = new ConcurrentHashMap<>();

    private GamePersistHelper() {}

    public static void put(String key, Object value) { values.put(key, value); }

    public static boolean getBoolForKey(String key, boolean fallback) {
        return values.get(key) instanceof Boolean b ? b : fallback;
    }
    public static int getIntegerForKey(String key, int fallback) {
        return values.get(key) instanceof Integer i ? i : fallback;
    }
    public static float getFloatForKey(String key, float fallback) {
        return values.get(key) instanceof Number n ? n.floatValue() : fallback;
    }
    public static double getDoubleForKey(String key, double fallback) {
        return values.get(key) instanceof Number n ? n.doubleValue() : fallback;
    }
    public static String getStringForKey(String key, String fallback) {
        return values.get(key) instanceof String s ? s : fallback;
    }
}
