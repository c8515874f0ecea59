package android.content.pm;

import android.os.Bundle;

/** The app's information: its manifest meta-data, when asked for. */
public class ApplicationInfo {
    /** The manifest's meta-data; this host's app has none. */
    static Bundle appMetaData = null;

    public Bundle metaData;

    ApplicationInfo(Bundle metaData) { this.metaData = metaData; }
}
