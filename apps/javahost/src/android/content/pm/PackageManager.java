package android.content.pm;

/** The package manager, as far as the engine reaches it: the app's own information. */
public class PackageManager {
    public static final int GET_META_DATA = 128;

    /** The app's information; it carries the manifest meta-data only when the flags ask for it. */
    public ApplicationInfo getApplicationInfo(String packageName, int flags) {
        return new ApplicationInfo((flags & GET_META_DATA) != 0 ? ApplicationInfo.appMetaData : null);
    }
}
