package android.os;

import com.orbina.javahost.Record;
import java.util.HashMap;
import java.util.Map;

/** A key-value bundle with typed reads that fall back to the caller's default. */
public class Bundle {
    private static final String NAME = "android.os.Bundle";
    private final Map<String, Object> values = new HashMap<>();

    public void put(String key, Object value) { values.put(key, value); }

    public boolean getBoolean(String key, boolean fallback) {
        Record.call(NAME, "getBoolean", key, fallback);
        return values.get(key) instanceof Boolean b ? b : fallback;
    }
    public int getInt(String key, int fallback) {
        Record.call(NAME, "getInt", key, fallback);
        return values.get(key) instanceof Integer i ? i : fallback;
    }
    public float getFloat(String key, float fallback) {
        Record.call(NAME, "getFloat", key, fallback);
        return values.get(key) instanceof Number n ? n.floatValue() : fallback;
    }
    public String getString(String key, String fallback) {
        Record.call(NAME, "getString", key, fallback);
        return values.get(key) instanceof String s ? s : fallback;
    }
}
