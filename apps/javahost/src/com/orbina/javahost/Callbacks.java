package com.orbina.javahost;

import com.vireo.player.VireoPlayer;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The host's callbacks to the engine, sent from the host's own thread in the order they fall due.
 * A callback may wait a number of engine frames: once the engine runs the frame clock (setFrameClock)
 * it calls tick at the start of each frame, and a callback whose count runs out in that tick reaches
 * the engine before tick returns, so it is delivered at the end of that frame. Without the clock a
 * callback is sent at once. A send returns once the engine has the message queued.
 */
public final class Callbacks {
    public static final String OBJECT = "NativePluginEventHandler";

    private static final class Pending {
        final String method;
        final String argument;
        int frames;

        Pending(String method, String argument, int frames) {
            this.method = method;
            this.argument = argument;
            this.frames = frames;
        }
    }

    private static volatile Thread hostThread;
    private static final ExecutorService thread = Executors.newSingleThreadExecutor(work -> {
        Thread t = new Thread(work, "host-callbacks");
        t.setDaemon(true);
        hostThread = t;
        return t;
    });
    private static final Object lock = new Object();
    private static boolean clocked;
    private static final List<Pending> pending = new ArrayList<>();

    private Callbacks() {}

    /** Sends `method` with `argument` (null for none) after `frames` engine frames (0: at once). */
    public static void schedule(String method, String argument, int frames) {
        synchronized (lock) {
            if (frames > 0 && clocked) {
                pending.add(new Pending(method, argument, frames));
                return;
            }
        }
        sendAll(List.of(new Pending(method, argument, 0)));
    }

    /** The engine counts frames for the host (on), or no longer does (off: what waits is dropped). */
    public static void setFrameClock(boolean on) {
        synchronized (lock) {
            clocked = on;
            if (!on) pending.clear();
        }
    }

    /** One engine frame: the callbacks whose count runs out are sent. */
    public static void tick() {
        List<Pending> due = new ArrayList<>();
        synchronized (lock) {
            for (Iterator<Pending> it = pending.iterator(); it.hasNext();) {
                Pending p = it.next();
                if (--p.frames <= 0) {
                    due.add(p);
                    it.remove();
                }
            }
        }
        if (!due.isEmpty()) sendAll(due);
    }

    /** The callbacks still waiting for frames. */
    public static int pendingCount() {
        synchronized (lock) { return pending.size(); }
    }

    /** Returns once every callback asked for so far has been sent. */
    public static void drain() throws InterruptedException, ExecutionException {
        thread.submit(() -> {}).get();
    }

    private static void sendAll(List<Pending> due) {
        Runnable work = () -> {
            for (Pending p : due) VireoPlayer.SendMessage(OBJECT, p.method, p.argument);
        };
        if (Thread.currentThread() == hostThread) {
            work.run();
            return;
        }
        try {
            thread.submit(work).get();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        } catch (ExecutionException e) {
            throw new IllegalStateException("a callback could not be sent", e.getCause());
        }
    }
}
