package com.example;

import com.vireo.player.VireoPlayer;
import java.util.ArrayList;
import java.util.List;

/** What the JNI backend's own tests reach: text round trips, object identity and threads that send. */
public final class Probe {
    private Probe() {}

    /** The text's UTF-16 units as hexadecimal, so the test sees exactly what arrived. */
    public static String units(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            if (i > 0) out.append(' ');
            out.append(Integer.toHexString(text.charAt(i)));
        }
        return out.toString();
    }

    public static String echo(String text) { return text; }

    public static String fromUnits(String hex) {
        StringBuilder out = new StringBuilder();
        for (String unit : hex.split(" ")) out.append((char) Integer.parseInt(unit, 16));
        return out.toString();
    }

    public static Object self(Object o) { return o; }
    public static boolean same(Object a, Object b) { return a == b; }
    public static Object makeObject() { return new StringBuilder("made"); }

    /** Starts `threads` Java threads that each send `count` numbered messages, and waits for them. */
    public static void sendFromThreads(String object, String method, int threads, int count) throws InterruptedException {
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            final int thread = t;
            Thread sender = new Thread(() -> {
                for (int i = 0; i < count; i++) VireoPlayer.SendMessage(object, method, thread + ":" + i);
            }, "sender-" + t);
            sender.start();
            started.add(sender);
        }
        for (Thread sender : started) sender.join();
    }

    /** Sends one message with a null argument. */
    public static void sendBare(String object, String method) { VireoPlayer.SendMessage(object, method, null); }

    /** Sends with a null object name: the engine refuses it with a NullPointerException. */
    public static String sendNullName() {
        try {
            VireoPlayer.SendMessage(null, "x", "y");
            return "accepted";
        } catch (NullPointerException e) {
            return "refused";
        }
    }
}
