package com.orbina.javahost;

import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Function;

/**
 * The command protocol: "orbina://area/command?{json}" (split at the first "?") is answered with the
 * reply envelope {"status", "message", "data"}, data being JSON text ("" for none), from the host's
 * settings (Settings).
 */
public final class Commands {
    private static final String PREFIX = "orbina://";

    private record Reply(int status, String message, String data) {
        static Reply none() { return new Reply(1, "", null); }
        static Reply data(String json) { return new Reply(1, "", json); }
        static Reply refused(String message) { return new Reply(0, message, null); }
        static Reply textOrNothing(String text) { return text.isEmpty() ? none() : data(Json.quote(text)); }
    }

    private static final Map<String, Function<Object, Reply>> handlers = new HashMap<>();

    static {
        Function<Object, Reply> none = args -> Reply.none();
        handlers.put("base/getDebug", args -> Reply.data(Boolean.toString(Settings.now().debug)));
        handlers.put("base/getDebugIOS", args -> Reply.data(Boolean.toString(Settings.now().debug)));
        handlers.put("base/isInternationalApp", args -> Reply.data("false"));
        handlers.put("base/isMainlandChina", args -> Reply.data("true"));
        handlers.put("base/getAppConfig", args -> {
            String config = appConfig();
            return config == null ? Reply.none() : Reply.data(config);
        });
        handlers.put("base/getSharedPreferences", args -> {
            String value = Preferences.get(text(args, "key"));
            return value == null || value.isEmpty() ? Reply.none() : Reply.data(Json.quote(value));
        });
        handlers.put("base/setSharedPreferences", args -> {
            String key = text(args, "key");
            if (key.isEmpty()) return Reply.refused("no key");
            Preferences.set(key, text(args, "value"));
            return Reply.none();
        });
        handlers.put("base/getSDCardPath", none);
        handlers.put("base/getGamePatchPath", args -> Reply.textOrNothing(Settings.now().hotFixPath));
        handlers.put("base/getBaseUrl", args -> Reply.textOrNothing(Settings.now().baseUrl));
        handlers.put("base/getRequest", args -> relayed(Relay.request("get", args)));
        handlers.put("base/postRequest", args -> relayed(Relay.request("post", args)));
        handlers.put("util/getNetworkType", args -> Reply.textOrNothing(Settings.now().networkType));
        handlers.put("util/getSDAvailableSizeByte", args -> Reply.data(Long.toString(Settings.now().freeSpaceBytes)));
        handlers.put("util/supportBundle", args -> Reply.data("true"));
        handlers.put("util/getAge4Umeng", args -> Reply.data(Integer.toString(Settings.now().childAge)));
        handlers.put("business/showVerify", args -> {
            Settings s = Settings.now();
            Callbacks.schedule("VERIFY_CALLBACK", s.verifyAnswer, s.verifyDelayFrames);
            return Reply.none();
        });
        Function<Object, Reply> installed = args -> {
            Map<String, Object> answer = new LinkedHashMap<>();
            if (args instanceof Map<?, ?> m && m.get("appKeys") instanceof List<?> keys) {
                List<Object> apps = Settings.now().installedApps;
                for (Object key : keys) answer.put(key instanceof String s ? s : Json.write(key), apps.contains(key));
            }
            return Reply.data(Json.write(answer));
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

    /** The reply envelope for a command URL that came over the platform class. */
    public static String answer(String url) { return answer(url, "openProtocol"); }

    /**
     * The reply envelope for a command URL that came over `channel` ("openProtocol": the platform
     * class, "sendMessage": the engine message class), or the reply scripted for its path.
     */
    public static String answer(String url, String channel) {
        Record.command(url, channel);
        String path = path(url);
        if (path != null && Record.isScripted(path)) return Record.scripted(path);
        return envelope(handle(url));
    }

    /** The app configuration with the engine protocol flag, as JSON text (null: the app has none). */
    public static String appConfig() {
        Settings s = Settings.now();
        if (s.appConfig == null) return null;
        Map<String, Object> config = new LinkedHashMap<>(s.appConfig);
        config.put("supportEngineProtocol", s.supportEngineProtocol ? 1 : 0);
        return Json.write(config);
    }

    /** The shared preference stored now under `key` (null: none). */
    public static String sharedPreference(String key) { return Preferences.get(key); }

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
        Map<String, Object> replies = Settings.now().replies;
        if (replies.containsKey(path)) return Reply.data(Json.write(replies.get(path)));
        Function<Object, Reply> handler = handlers.get(path);
        return handler == null ? Reply.refused("unknown command: " + path) : handler.apply(args);
    }

    private static Reply relayed(String refusal) {
        return refusal == null ? Reply.none() : Reply.refused("request refused: " + refusal);
    }

    /** The argument's text: a string as it is, another value as JSON, "" when missing or null. */
    static String text(Object args, String key) {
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
