package com.orbina.javahost;

import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * What tests see of the host and steer it by: the record of host calls and command URLs (kept only
 * while recording is on, so a long run keeps nothing), replies scripted per command path and
 * failures scripted per host method name.
 */
public final class Record {
    private static final Object lock = new Object();
    private static boolean recording;
    private static final List<String> calls = new ArrayList<>();
    private static final List<String> urls = new ArrayList<>();
    private static final List<String> channels = new ArrayList<>();
    private static final Map<String, String> failures = new ConcurrentHashMap<>();
    /** Scripted replies by command path; NO_REPLY stands for an answer of null. */
    private static final Map<String, String> replies = new ConcurrentHashMap<>();
    private static final String NO_REPLY = new String("(no reply)");

    private Record() {}

    public static void setRecording(boolean on) {
        synchronized (lock) { recording = on; }
    }

    /** Recording off; the record, the scripted replies and the scripted failures gone. */
    public static void reset() {
        synchronized (lock) {
            recording = false;
            calls.clear();
            urls.clear();
            channels.clear();
        }
        replies.clear();
        failures.clear();
    }

    public static void clear() {
        synchronized (lock) {
            calls.clear();
            urls.clear();
            channels.clear();
        }
    }

    /** Each call as "Class.member(arguments)": texts as they are, arrays in brackets, objects by class. */
    public static String[] calls() {
        synchronized (lock) { return calls.toArray(new String[0]); }
    }

    /** The command URLs in the order they came. */
    public static String[] urls() {
        synchronized (lock) { return urls.toArray(new String[0]); }
    }

    /** The channel each command URL came over ("openProtocol" or "sendMessage"), as urls() orders them. */
    public static String[] channels() {
        synchronized (lock) { return channels.toArray(new String[0]); }
    }

    /** Answers the command of that path with `reply` as the whole reply text (null: no reply). */
    public static void setReply(String path, String reply) { replies.put(path, reply == null ? NO_REPLY : reply); }
    public static void clearReply(String path) { replies.remove(path); }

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

    static void command(String url, String channel) {
        synchronized (lock) {
            if (!recording) return;
            urls.add(url);
            channels.add(channel);
        }
    }

    /** Whether a reply is scripted for the path. */
    static boolean isScripted(String path) { return replies.containsKey(path); }

    /** The reply scripted for the path (null for a scripted answer of null). */
    static String scripted(String path) {
        String reply = replies.get(path);
        return reply == NO_REPLY ? null : reply;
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
