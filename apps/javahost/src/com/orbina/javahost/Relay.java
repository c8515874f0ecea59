package com.orbina.javahost;

import java.io.IOException;
import java.net.ConnectException;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.net.http.HttpTimeoutException;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import java.util.concurrent.atomic.AtomicLong;

/**
 * The relay of the maker's server requests (base/getRequest, base/postRequest): a request below the
 * configured base URL is sent over HTTP(S) on the relay's own thread, one after the other, and its
 * outcome reaches the engine as SERVER_DATA_EXCHANGE_CALLBACK with {"<callback key>": envelope}.
 *
 * Envelopes: a server answer that is a JSON object is passed on as it is; any other JSON value
 * becomes {"status": 1, "message": "", "data": value}; an HTTP status other than 2xx gives
 * {"status": <that status>, "message": "HTTP <status>"}; a transport failure, a time-out or an answer
 * that is not JSON gives {"status": 999, "message": <what went wrong>}.
 *
 * Only http and https are sent, TLS peers and host names are verified, redirects are not followed
 * (they could leave the configured server) and headers with a bad name or CR, LF or NUL in the value
 * are left out.
 */
public final class Relay {
    static final String CALLBACK_METHOD = "SERVER_DATA_EXCHANGE_CALLBACK";

    private static final ExecutorService thread = Executors.newSingleThreadExecutor(work -> {
        Thread t = new Thread(work, "host-relay");
        t.setDaemon(true);
        return t;
    });
    /** Requests of an older generation than this are dropped, and so are their answers. */
    private static final AtomicLong generation = new AtomicLong();
    private static volatile HttpClient client;

    private Relay() {}

    /**
     * Checks a request map and queues it: null when it is on its way, else why it was refused.
     * `method` is "get" or "post".
     */
    static String request(String method, Object args) {
        Settings s = Settings.now();
        String url = Commands.text(args, "url");
        String base = s.baseUrl;
        if (base.isEmpty()) return "no server is configured";
        boolean under = url.startsWith(base)
            && (url.length() == base.length() || base.endsWith("/") || url.charAt(base.length()) == '/'
                || url.charAt(base.length()) == '?');
        if (!under) return "the URL is not on the configured server";
        if (!Callbacks.OBJECT.equals(Commands.text(args, "callback_obj"))
            || !CALLBACK_METHOD.equals(Commands.text(args, "callback_method")))
            return "unknown callback";
        String key = Commands.text(args, "callback_key");
        if (key.isEmpty()) return "no callback key";
        Map<String, String> headers = new LinkedHashMap<>();
        if (args instanceof Map<?, ?> m && m.get("headers") instanceof String text) {
            Object parsed;
            try {
                parsed = Json.parse(text);
            } catch (IllegalArgumentException e) {
                return "the headers are not JSON";
            }
            if (parsed instanceof Map<?, ?> h)
                for (Map.Entry<?, ?> e : h.entrySet())
                    headers.put(String.valueOf(e.getKey()),
                        e.getValue() instanceof String v ? v : Json.write(e.getValue()));
        }
        String body = method.equals("post") ? Commands.text(args, "post_params") : "";
        long ticket = generation.get();
        int timeout = s.relayTimeoutSeconds;
        thread.execute(() -> {
            if (generation.get() != ticket) return;
            String envelope = perform(method, url, headers, body, timeout);
            if (generation.get() != ticket) return;
            Callbacks.schedule(CALLBACK_METHOD, "{" + Json.quote(key) + ":" + envelope + "}", 0);
        });
        return null;
    }

    /** Drops the queued requests and the answer of the one being sent. */
    public static void dropAll() { generation.incrementAndGet(); }

    private static HttpClient client() {
        HttpClient c = client;
        if (c == null) {
            synchronized (Relay.class) {
                if (client == null)
                    client = HttpClient.newBuilder()
                                 .version(HttpClient.Version.HTTP_1_1)
                                 .followRedirects(HttpClient.Redirect.NEVER)
                                 .build();
                c = client;
            }
        }
        return c;
    }

    /** Sends one request and waits for it (at most `timeoutSeconds` in all): the envelope's JSON text. */
    static String perform(String method, String url, Map<String, String> headers, String body, int timeoutSeconds) {
        URI uri;
        try {
            uri = new URI(url);
        } catch (Exception e) {
            return failure(999, "the URL is not valid");
        }
        String scheme = uri.getScheme();
        if (scheme == null || !(scheme.equalsIgnoreCase("http") || scheme.equalsIgnoreCase("https")))
            return failure(999, "only http and https requests are relayed");
        HttpRequest.Builder request;
        try {
            request = HttpRequest.newBuilder(uri).timeout(Duration.ofSeconds(timeoutSeconds));
        } catch (IllegalArgumentException e) {
            return failure(999, "the URL is not valid");
        }
        boolean hasContentType = false;
        for (Map.Entry<String, String> e : headers.entrySet()) {
            if (!isValidHeader(e.getKey(), e.getValue())) continue;
            try {
                request.header(e.getKey(), e.getValue());
            } catch (IllegalArgumentException restricted) {
                continue; // a header the HTTP client sets itself (Host, Content-Length ...)
            }
            if (e.getKey().equalsIgnoreCase("Content-Type")) hasContentType = true;
        }
        if (method.equals("post")) {
            if (!hasContentType) request.header("Content-Type", "application/json");
            request.POST(HttpRequest.BodyPublishers.ofString(body, StandardCharsets.UTF_8));
        } else {
            request.GET();
        }
        HttpResponse<byte[]> response;
        CompletableFuture<HttpResponse<byte[]>> sent =
            client().sendAsync(request.build(), HttpResponse.BodyHandlers.ofByteArray());
        try {
            response = sent.get(timeoutSeconds, TimeUnit.SECONDS);
        } catch (TimeoutException e) {
            sent.cancel(true);
            return failure(999, "the server did not answer within " + timeoutSeconds + " seconds");
        } catch (InterruptedException e) {
            sent.cancel(true);
            Thread.currentThread().interrupt();
            return failure(999, "the request was interrupted");
        } catch (ExecutionException e) {
            Throwable cause = e.getCause();
            if (cause instanceof HttpTimeoutException)
                return failure(999, "the server did not answer within " + timeoutSeconds + " seconds");
            if (cause instanceof ConnectException) return failure(999, "the server could not be reached");
            String detail = cause == null || cause.getMessage() == null ? "" : " (" + cause.getMessage() + ")";
            if (cause instanceof IOException) return failure(999, "the request failed" + detail);
            return failure(999, "the request could not be sent" + detail);
        }
        int status = response.statusCode();
        if (status < 200 || status > 299) return failure(status, "HTTP " + status);
        Object value;
        try {
            value = Json.parse(new String(response.body(), StandardCharsets.UTF_8));
        } catch (IllegalArgumentException e) {
            return failure(999, "the server's answer is not JSON");
        }
        if (value instanceof Map<?, ?>) return Json.write(value);
        Map<String, Object> wrapped = new LinkedHashMap<>();
        wrapped.put("status", 1L);
        wrapped.put("message", "");
        wrapped.put("data", value);
        return Json.write(wrapped);
    }

    /** A header name of token characters and a value without CR, LF or NUL. */
    static boolean isValidHeader(String name, String value) {
        if (name.isEmpty()) return false;
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c <= 32 || c >= 127 || "()<>@,;:\\\"/[]?={}".indexOf(c) >= 0) return false;
        }
        for (int i = 0; i < value.length(); i++) {
            char c = value.charAt(i);
            if (c == '\r' || c == '\n' || c == 0) return false;
        }
        return true;
    }

    private static String failure(int status, String message) {
        return "{\"status\":" + status + ",\"message\":" + Json.quote(message) + "}";
    }
}
