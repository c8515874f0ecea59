package android.os;

import java.util.HashMap;
import java.util.Map;

/** A key-value bundle with typed reads that fall back to the caller's default. */
public class Bundle {
    private final Map<String, Object> values = new HashMap<>();

    public void put(String key, Object value) { values.put(key, value); }

    public boolean getBoolean(String key, boolean fallback) {
        return values.get(key) instanceof Boolean b ? b : fallback;
    }
    public int getInt(String key, int fallback) { return values.get(key) instanceof Integer i ? i : fallback; }
    public float getFloat(String key, float fallback) {
        return values.get(key) instanceof Number n ? n.floatValue() : fallback;
    }
    public String getString(String key, String fallback) {
        return values.get(key) instanceof String s ? s : fallback;
    }
}
