package com.velmor.orbina.engine;

import com.orbina.javahost.Callbacks;
import com.orbina.javahost.Commands;
import com.orbina.javahost.Record;
import com.orbina.javahost.Settings;

/** The engine message channel: commands under the engine protocol and the game status. */
public final class EngineMessageManager {
    private EngineMessageManager() {}

    public static String sendMessage(String key, String value) {
        Record.call("com.velmor.orbina.engine.EngineMessageManager", "sendMessage", key, value);
        if ("openProtocol".equals(key)) return Commands.answer(value, "sendMessage");
        if ("gameStatus".equals(key) && Settings.supportEngineProtocol()) {
            // Under the engine protocol the host answers the game status: it loads the game once the
            // engine has started and starts it once it is loaded.
            String action = "0".equals(value) ? "LoadGame" : "1".equals(value) ? "StartGame" : null;
            if (action != null)
                Callbacks.schedule("V3D_NCI", "{\"actionType\":\"CommonAction\",\"action\":\"" + action + "\"}",
                    Settings.callbackDelayFrames());
        }
        return "";
    }
}
