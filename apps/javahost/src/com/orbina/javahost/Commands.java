package com.orbina.javahost;

import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.function.Function;

/**
 * The command protocol: "orbina://area/command?{json}" (split at the first "?") is answered with the
 * reply envelope {"status", "message", "data"}, data being JSON text ("" for none).
 */
public final class Commands {
    public static final int CHILD_AGE = 5;
    private static final String PREFIX = "orbina://";

    private record Reply(int status, String message, String data) {
        static Reply none() { return new Reply(1, "", null); }
        static Reply data(String json) { return new Reply(1, "", json); }
        static Reply refused(String message) { return new Reply(0, message, null); }
    }

    private static final Map<String, Function<Object, Reply>> handlers = new HashMap<>();
    private static final Map<String, String> sharedPreferences = new ConcurrentHashMap<>();

    static {
        Function<Object, Reply> none = args -> Reply.none();
        handlers.put("base/getDebug", args -> Reply.data("false"));
        handlers.put("base/getDebugIOS", args -> Reply.data("false"));
        handlers.put("base/isInternationalApp", args -> Reply.data("false"));
        handlers.put("base/isMainlandChina", args -> Reply.data("true"));
        handlers.put("base/getAppConfig", args -> Reply.data("{\"supportEngineProtocol\":0}"));
        handlers.put("base/getSharedPreferences", args -> {
            String value = sharedPreferences.get(text(args, "key"));
            return value == null || value.isEmpty() ? Reply.none() : Reply.data(Json.quote(value));
        });
        handlers.put("base/setSharedPreferences", args -> {
            String key = text(args, "key");
            if (key.isEmpty()) return Reply.refused("no key");
            sharedPreferences.put(key, text(args, "value"));
            return Reply.none();
        });
        handlers.put("base/getSDCardPath", none);
        handlers.put("base/getGamePatchPath", none);
        handlers.put("base/getBaseUrl", none);
        handlers.put("util/getNetworkType", args -> Reply.data(Json.quote("WIFI")));
        handlers.put("util/getSDAvailableSizeByte", args -> Reply.data("4294967296"));
        handlers.put("util/supportBundle", args -> Reply.data("true"));
        handlers.put("util/getAge4Umeng", args -> Reply.data(Integer.toString(CHILD_AGE)));
        handlers.put("business/showVerify", args -> {
            Callbacks.send("VERIFY_CALLBACK", "1");
            return Reply.none();
        });
        Function<Object, Reply> installed = args -> {
            StringBuilder out = new StringBuilder("{");
            if (args instanceof Map<?, ?> m && m.get("appKeys") instanceof List<?> keys) {
                for (Object key : keys) {
                    if (out.length() > 1) out.append(',');
                    out.append(Json.quote(String.valueOf(key))).append(":false");
                }
            }
            return Reply.data(out.append('}').toString());
        };
        handlers.put("apk/isAppInstalled", installed);
        handlers.put("apk/existsApk", installed);
        handlers.put("apk/checkDownloadMarket", args -> Reply.data("false"));
        handlers.put("file/isExistInSDCard", args -> Reply.data("false"));
        handlers.put("file/getDownloadProcess", args -> Reply.data("0"));
        handlers.put("file/assetsPathFiles", args -> Reply.data("[]"));
        for (String path : new String[] {"util/showToast", "ad/showInterstitial", "ad/isInterstitialLoad",
                 "video/playSpecifiedMv", "business/updateBlackListWithMiniCaravan", "apk/openMarketOrTip",
                 "apk/openLink", "apk/installApkWithInfo", "apk/openOtherMarket", "game/openGame",
                 "crashlens/setUserId", "crashlens/putUserData", "crashlens/printLog",
                 "crashlens/reportException", "analysis/sendEventUMengWithAge", "analysis/torminRecordEvent",
                 "analysis/torminStartTrackMap"})
            handlers.put(path, none);
    }

    private Commands() {}

    /** The reply envelope for a command URL, or the reply scripted for its path (Record.setReply). */
    public static String answer(String url) {
        Record.command(url);
        String path = path(url);
        if (path != null && Record.isScripted(path)) return Record.scripted(path);
        return envelope(handle(url));
    }

    /** The command's path, or null when the URL is no host command. */
    private static String path(String url) {
        if (url == null || !url.startsWith(PREFIX)) return null;
        String rest = url.substring(PREFIX.length());
        int q = rest.indexOf('?');
        return q < 0 ? rest : rest.substring(0, q);
    }

    private static Reply handle(String url) {
        if (url == null || !url.startsWith(PREFIX)) return Reply.refused("not a host command: " + url);
        String rest = url.substring(PREFIX.length());
        int q = rest.indexOf('?');
        String path = q < 0 ? rest : rest.substring(0, q);
        Object args = null;
        if (q >= 0) {
            try {
                args = Json.parse(rest.substring(q + 1));
            } catch (IllegalArgumentException e) {
                return Reply.refused("the arguments of " + path + " are not JSON (" + e.getMessage() + ")");
            }
        }
        Function<Object, Reply> handler = handlers.get(path);
        return handler == null ? Reply.refused("unknown command: " + path) : handler.apply(args);
    }

    private static String text(Object args, String key) {
        if (args instanceof Map<?, ?> m && m.get(key) != null) {
            Object v = m.get(key);
            return v instanceof String s ? s : Json.write(v);
        }
        return "";
    }

    private static String envelope(Reply reply) {
        return "{\"status\":" + reply.status() + ",\"message\":" + Json.quote(reply.message())
            + ",\"data\":" + Json.quote(reply.data() == null ? "" : reply.data()) + "}";
    }
}
