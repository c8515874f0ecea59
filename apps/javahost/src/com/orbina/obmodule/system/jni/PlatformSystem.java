package com.orbina.obmodule.system.jni;

import com.orbina.javahost.Callbacks;
import com.orbina.javahost.Commands;
import com.orbina.javahost.Record;
import com.orbina.javahost.Settings;

/**
 * The host's platform class: the command protocol and the single host methods, each recorded. The
 * string methods answer from the "platform" settings by method name, else with the host's defaults.
 */
public final class PlatformSystem {
    private static final String NAME = "com.orbina.obmodule.system.jni.PlatformSystem";

    private PlatformSystem() {}

    private static void note(String member, Object... args) { Record.call(NAME, member, args); }

    public static String openProtocol(String url) {
        note("openProtocol", url);
        return Commands.answer(url);
    }

    /** The splash ends some frames later, told from the host's callback thread. */
    public static void startSplash() {
        note("startSplash");
        Callbacks.schedule("END_SPLASH", null, Settings.callbackDelayFrames());
    }

    public static void intoGame() { note("intoGame"); }
    public static void initHomePage() { note("initHomePage"); }
    public static void goBackToHomePage() { note("goBackToHomePage"); }
    public static void removeAd() { note("removeAd"); }
    public static void showExitGameDialog() { note("showExitGameDialog"); }
    public static void showRest() { note("showRest"); }
    public static void showParentCenter() { note("showParentCenter"); }
    public static void showNative() { note("showNative"); }
    public static void showToast(String text) { note("showToast", text); }
    public static void addAd(int kind) { note("addAd", kind); }
    public static void openWebNavigator(String url, int orientation) { note("openWebNavigator", url, orientation); }
    public static void requestAdList(String placement) { note("requestAdList", placement); }
    public static void showVerify(int kind, String text) { note("showVerify", kind, text); }
    public static void launchApp(String packageName, boolean fromGame) { note("launchApp", packageName, fromGame); }

    public static String getDeviceModel() { note("getDeviceModel"); return Settings.platformText("getDeviceModel", "Desktop"); }
    public static String getAppID() { note("getAppID"); return Settings.platformText("getAppID", ""); }
    public static String getLanguage() { note("getLanguage"); return Settings.platformText("getLanguage", "zh"); }
    public static String getBoxChannelData() { note("getBoxChannelData"); return Settings.platformText("getBoxChannelData", null); }
    public static String getAppAge() { note("getAppAge"); return Integer.toString(Settings.childAge()); }
    public static String getAppConfig() { note("getAppConfig"); return Commands.appConfig(); }
}
