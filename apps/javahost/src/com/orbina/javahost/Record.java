package com.orbina.javahost;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * What tests see of the host and steer it by: the record of host calls (kept only while recording is
 * on, so a long run keeps nothing) and failures scripted per host method name.
 */
public final class Record {
    private static final Object lock = new Object();
    private static boolean recording;
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String> failures = new ConcurrentHashMap<>();

    private Record() {}

    public static void setRecording(boolean on) {
        synchronized (lock) { recording = on; }
    }

    public static void clear() {
        synchronized (lock) {
            calls.clear();
        }
    }

    /** Each call as "Class.member(arguments)": texts as they are, arrays in brackets, objects by class. */
    public static String[] calls() {
        synchronized (lock) { return calls.toArray(new String[0]); }
    }

    /** Makes every call of that host method raise a RuntimeException with `message` ("" for a default). */
    public static void failCall(String member, String message) {
        failures.put(member, message == null || message.isEmpty() ? member + " failed" : message);
    }
    public static void clearFailure(String member) { failures.remove(member); }

    /** Notes a call and raises the failure scripted for its member, if any. */
    public static void call(String className, String member, Object... args) {
        StringBuilder text = new StringBuilder(className).append('.').append(member).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) text.append(", ");
            text.append(render(args[i]));
        }
        text.append(')');
        synchronized (lock) {
            if (recording) calls.add(text.toString());
        }
        String failure = failures.get(member);
        if (failure != null) throw new RuntimeException(failure);
    }

    private static String render(Object value) {
        if (value == null) return "null";
        if (value instanceof String s) return s;
        if (value instanceof Object[] items) {
            StringBuilder out = new StringBuilder("[");
            for (int i = 0; i < items.length; i++) {
                if (i > 0) out.append(", ");
                out.append(render(items[i]));
            }
            return out.append(']').toString();
        }
        if (value instanceof Number || value instanceof Boolean || value instanceof Character) return value.toString();
        return value.getClass().getName();
    }
}
