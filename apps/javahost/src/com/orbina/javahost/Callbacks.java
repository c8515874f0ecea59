package com.orbina.javahost;

import com.vireo.player.VireoPlayer;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/** The host's callbacks to the engine, sent from the host's own thread in the order they were asked. */
public final class Callbacks {
    public static final String OBJECT = "NativePluginEventHandler";

    private static final ExecutorService thread = Executors.newSingleThreadExecutor(work -> {
        Thread t = new Thread(work, "host-callbacks");
        t.setDaemon(true);
        return t;
    });

    private Callbacks() {}

    public static void send(String method, String argument) {
        thread.execute(() -> VireoPlayer.SendMessage(OBJECT, method, argument));
    }

    /** Returns once every callback asked for so far has been sent. */
    public static void drain() throws InterruptedException, ExecutionException {
        thread.submit(() -> {}).get();
    }
}
