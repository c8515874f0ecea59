package com.velmor.orbina.engine;

import com.orbina.javahost.Commands;

/** The engine message channel: commands under the engine protocol and the game status. */
public final class EngineMessageManager {
    private EngineMessageManager() {}

    public static String sendMessage(String key, String value) {
        if ("openProtocol".equals(key)) return Commands.answer(value);
        return "";
    }
}
