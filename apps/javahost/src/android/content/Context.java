package android.content;

/** What the engine passes where the host asks for a context: the activity. */
public class Context {}
