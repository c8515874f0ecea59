package com.orbina.javahost;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The host's shared preferences: string values by key, kept in a JSON object file when the settings
 * name one ("sharedPreferencesFile"), else in memory only. The file, when it can be read, wins over
 * the starting values of the settings; every change rewrites it whole, atomically (a temporary file
 * beside it, synced, renamed over it, the folder synced), so a kill leaves the old set or the new.
 * What goes wrong with the file is noted for the engine to log (takeProblems).
 */
public final class Preferences {
    /** Guards the values; never held over a disk write. */
    private static final Object lock = new Object();
    /** Saves go one at a time in the order the values changed, so the file never ends with an older set. */
    private static final Object saving = new Object();
    private static final Map<String, String> values = new LinkedHashMap<>();
    private static Path file;
    private static final List<String> problems = new ArrayList<>();

    private Preferences() {}

    /** The value stored under `key` (null: none). */
    static String get(String key) {
        synchronized (lock) { return values.get(key); }
    }

    /** Stores `value` under `key` and saves the whole set when there is a file. */
    static void set(String key, String value) {
        synchronized (saving) {
            String text;
            Path target;
            synchronized (lock) {
                values.put(key, value);
                text = Json.write(values);
                target = file;
            }
            if (target != null) save(target, text);
        }
    }

    /** Starts over with these values, then with the file's when `path` names a readable one. */
    static void reset(Map<String, String> start, String path) {
        synchronized (saving) {
            Map<String, String> next = new LinkedHashMap<>(start);
            Path target = path == null || path.isEmpty() ? null : Path.of(path);
            if (target != null && Files.exists(target)) {
                Map<String, String> stored = load(target);
                if (stored != null) next = stored;
            }
            synchronized (lock) {
                values.clear();
                values.putAll(next);
                file = target;
            }
        }
    }

    /** The problems noted since the last call, oldest first. */
    public static String[] takeProblems() {
        synchronized (problems) {
            String[] out = problems.toArray(new String[0]);
            problems.clear();
            return out;
        }
    }

    private static void note(String problem) {
        synchronized (problems) { problems.add(problem); }
    }

    private static Map<String, String> load(Path path) {
        Object stored;
        try {
            stored = Json.parse(new String(Files.readAllBytes(path), StandardCharsets.UTF_8));
        } catch (IOException | IllegalArgumentException e) {
            note("The host's shared preferences file \"" + path + "\" cannot be read: " + e.getMessage());
            return null;
        }
        if (!(stored instanceof Map<?, ?> m)) {
            note("The host's shared preferences file \"" + path + "\" is not a JSON object.");
            return null;
        }
        Map<String, String> out = new LinkedHashMap<>();
        for (Map.Entry<?, ?> e : m.entrySet())
            out.put(String.valueOf(e.getKey()), e.getValue() instanceof String s ? s : Json.write(e.getValue()));
        return out;
    }

    private static void save(Path target, String text) {
        Path folder = target.toAbsolutePath().getParent();
        Path temporary = null;
        try {
            Files.createDirectories(folder);
            // A replaced file keeps its permissions; a new one is rw-r--r--.
            Set<PosixFilePermission> permissions = Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)
                ? Files.getPosixFilePermissions(target, LinkOption.NOFOLLOW_LINKS)
                : PosixFilePermissions.fromString("rw-r--r--");
            temporary = Files.createTempFile(folder, "." + target.getFileName() + ".", ".tmp");
            try (FileChannel out = FileChannel.open(temporary, StandardOpenOption.WRITE)) {
                ByteBuffer bytes = ByteBuffer.wrap(text.getBytes(StandardCharsets.UTF_8));
                while (bytes.hasRemaining()) out.write(bytes);
                out.force(true);
            }
            Files.setPosixFilePermissions(temporary, permissions);
            Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
            temporary = null;
            try (FileChannel dir = FileChannel.open(folder, StandardOpenOption.READ)) {
                dir.force(true);
            } catch (IOException e) {
                // A file system that cannot sync a folder: the rename stands, only its durability is weaker.
            }
        } catch (IOException | UnsupportedOperationException e) {
            note("The host's shared preferences cannot be saved: " + e);
        } finally {
            if (temporary != null) {
                try {
                    Files.deleteIfExists(temporary);
                } catch (IOException ignored) {
                    // Nothing more to do: the target is untouched.
                }
            }
        }
    }
}
