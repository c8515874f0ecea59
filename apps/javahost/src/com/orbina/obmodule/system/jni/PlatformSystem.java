package com.orbina.obmodule.system.jni;

import com.orbina.javahost.Callbacks;
import com.orbina.javahost.Commands;

/** The host's platform class: the command protocol and the single host methods. */
public final class PlatformSystem {
    private PlatformSystem() {}

    public static String openProtocol(String url) { return Commands.answer(url); }

    /** The splash ends a moment later, told from the host's callback thread. */
    public static void startSplash() { Callbacks.send("END_SPLASH", null); }

    public static void intoGame() {}
    public static void initHomePage() {}
    public static void goBackToHomePage() {}
    public static void removeAd() {}
    public static void showExitGameDialog() {}
    public static void showRest() {}
    public static void showParentCenter() {}
    public static void showNative() {}
    public static void showToast(String text) {}
    public static void addAd(int kind) {}
    public static void openWebNavigator(String url, int orientation) {}
    public static void requestAdList(String placement) {}
    public static void showVerify(int kind, String text) {}
    public static void launchApp(String packageName, boolean fromGame) {}

    public static String getDeviceModel() { return "Desktop"; }
    public static String getAppID() { return ""; }
    public static String getLanguage() { return "zh"; }
    public static String getBoxChannelData() { return null; }
    public static String getAppAge() { return Integer.toString(Commands.CHILD_AGE); }
    public static String getAppConfig() { return "{\"supportEngineProtocol\":0}"; }
}
