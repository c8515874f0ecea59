package android.media;

import android.content.Context;
import com.orbina.javahost.Record;

/** The media library's scanner: files given to scanFile are listed by the device's picture library. */
public class MediaScannerConnection {
    public static final String NAME = "android.media.MediaScannerConnection";

    public interface OnScanCompletedListener {
        void onScanCompleted(String path);
    }

    public interface MediaScannerConnectionClient extends OnScanCompletedListener {
        void onMediaScannerConnected();
    }

    private final Context context;

    public MediaScannerConnection(Context context, MediaScannerConnectionClient client) {
        Record.call(NAME, "<init>", context, client);
        this.context = context;
    }

    /** Scans the files; the listener, when given, hears of each from the host's thread. */
    public static void scanFile(Context context, String[] paths, String[] mimeTypes, OnScanCompletedListener callback) {
        Record.call(NAME, "scanFile", context, paths, mimeTypes, callback);
        if (context == null || paths == null) throw new NullPointerException("scanFile needs a context and paths");
        if (callback != null) for (String path : paths) callback.onScanCompleted(path);
    }
}
