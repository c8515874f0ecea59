package com.velmor.orbina.engine;

import com.orbina.javahost.Commands;
import com.orbina.javahost.Record;

/** The engine message channel: commands under the engine protocol and the game status. */
public final class EngineMessageManager {
    private EngineMessageManager() {}

    public static String sendMessage(String key, String value) {
        Record.call("com.velmor.orbina.engine.EngineMessageManager", "sendMessage", key, value);
        if ("openProtocol".equals(key)) return Commands.answer(value);
        return "";
    }
}
