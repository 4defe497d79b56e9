// Prints every call of a cases file through Till.printOnce of
// docs/clients/java.md and writes their results.
//   java Check ENDPOINT CASES RESULTS
// CASES holds one call a line, "KEY<tab>PRINTER<tab>TICKET" in UTF-8;
// RESULTS gets each call's result a line.
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

public final class Check {
  public static void main(String[] args) throws Exception {
    List<String> results = new ArrayList<>();
    for (String line : Files.readAllLines(Paths.get(args[1]), StandardCharsets.UTF_8)) {
      String[] fields = line.split("\t", 3);
      results.add(Till.printOnce(args[0], fields[2], Integer.parseInt(fields[1]), fields[0]));
    }
    Files.write(Paths.get(args[2]), results, StandardCharsets.UTF_8);
  }
}
