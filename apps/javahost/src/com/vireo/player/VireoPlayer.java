package com.vireo.player;

import android.app.Activity;

/** The engine player as the host sees it: the app's activity and the way into the engine. */
public final class VireoPlayer {
    /** The app's activity. */
    public static Activity currentActivity = new Activity();

    private VireoPlayer() {}

    /**
     * Sends `methodName` with `argument` (null for none) to the scene object `objectName`; the engine
     * delivers it on its main thread. Safe from any thread; bound by the engine when it starts.
     */
    public static native void SendMessage(String objectName, String methodName, String argument);
}
