package android.content.pm;

import android.os.Bundle;

/** The app's information: its manifest meta-data, when asked for. */
public class ApplicationInfo {
    /** The manifest's meta-data (null: the app has none), from the host's settings. */
    private static volatile Bundle appMetaData = null;

    public Bundle metaData;

    ApplicationInfo(Bundle metaData) { this.metaData = metaData; }

    static Bundle appMetaData() { return appMetaData; }

    public static void setAppMetaData(Bundle bundle) { appMetaData = bundle; }
}
